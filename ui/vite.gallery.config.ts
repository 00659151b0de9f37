// Builds the kit gallery, a page for reviewing the kit in a browser. It is a separate entry
// with its own output folder, so `dist` (embedded into the core) holds the product only.
import { defineConfig, mergeConfig } from "vite";
import product from "./vite.config";

export default mergeConfig(
  product,
  defineConfig({
    build: {
      outDir: "dist-gallery",
      rollupOptions: { input: "gallery.html" },
    },
  }),
);
