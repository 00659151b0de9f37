/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The built page is embedded into the core; it must not load anything from outside
// and must not depend on inline scripts beyond what the core's policy hashes.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    // The page is read from the core's memory, never over a network, and the main chunk (React,
    // the kit, the shell and the first view: about 630 kB) loads whole at start either way, so
    // splitting it would only add requests. The bound still flags a chunk that grows past it.
    chunkSizeWarningLimit: 800,
    rollupOptions: {
      // pdf-sample.html: the PDF module's sample document, which tests save through the export
      // commands; no product screen links to it, and the core serves it only to a window started
      // with VELNO_QA_PAGE naming it (kTestPages in src/context/frontend_server.hpp).
      // scroll-probe.html: the application's page with the scroll measure of its customers list
      // (src/testing/scrollProbe.ts), served the same way.
      input: { main: "index.html", "pdf-sample": "pdf-sample.html", "scroll-probe": "scroll-probe.html" },
      // The PDF writer's HTML and SVG renderers, which the layouts never use, stay out of the
      // embedded files; their imports are only reached through those renderers.
      external: ["html2canvas", "dompurify", "canvg"],
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testSetup.ts"],
    // See testSetup.ts: room for a loaded machine, not for slow code.
    testTimeout: 20_000,
  },
});
