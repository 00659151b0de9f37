import { defineConfig } from "@playwright/test";

// Several checkouts may run their suites on one machine: the port can be chosen.
const port = Number(process.env.VELNO_E2E_PORT ?? 4173);

// Debian's Chromium, never a downloaded browser. The background-networking flags keep
// it from reaching for hosts this machine cannot resolve.
// The specs that reach the one shared host (webServer below) share its data folder: they run one
// after another in file order, as they always have. Every other spec starts hosts of its own and
// runs beside them; it has no baseURL, so that a page.goto("/") of one of them fails at once
// rather than racing the shared folder. VELNO_E2E_WORKERS sets how many browsers run at once.
const sharedHostSpecs = /\/(maintenance|page|shell|testhost)\.spec\.ts$/;

export default defineConfig({
  testDir: "./tests",
  outputDir: "./test-results",
  fullyParallel: false,
  workers: Number(process.env.VELNO_E2E_WORKERS ?? 2),
  retries: 0,
  reporter: [["list"]],
  projects: [
    { name: "shared host", testMatch: sharedHostSpecs, workers: 1, use: { baseURL: `http://127.0.0.1:${port}` } },
    { name: "own hosts", testIgnore: sharedHostSpecs },
  ],
  use: {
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
