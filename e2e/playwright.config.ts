import { defineConfig } from "@playwright/test";

// Several checkouts may run their suites on one machine: the port can be chosen.
const port = Number(process.env.VELNO_E2E_PORT ?? 4173);

// Debian's Chromium, never a downloaded browser. The background-networking flags keep
// it from reaching for hosts this machine cannot resolve.
export default defineConfig({
  testDir: "./tests",
  outputDir: "./test-results",
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [["list"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    viewport: { width: 1360, height: 900 },
    locale: "pt-BR",
    launchOptions: {
      executablePath: process.env.VELNO_CHROMIUM ?? "/usr/bin/chromium",
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  // The browser test host: the embedded page and the real core on a fresh data folder.
  webServer: {
    command: `./start-testhost.sh ${port}`,
    url: `http://127.0.0.1:${port}`,
    reuseExistingServer: false,
    timeout: 60_000,
  },
});
