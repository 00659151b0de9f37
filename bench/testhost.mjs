// A browser test host of a page measure's own, on a fresh data folder that `stop` removes.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";

/**
 * Starts BUILD/tools/testhost/velno-testhost on a new folder named after `name`, holding a copy
 * of the folder `copyOf` when one is given; answers its address and `stop`.
 */
export function startTestHost(build, name, copyOf = null) {
  const data = mkdtempSync(path.join(os.tmpdir(), `velno-${name}-`));
  if (copyOf) execFileSync("cp", ["-a", "--reflink=auto", `${copyOf}/.`, data]);
  const child = spawn(path.join(build, "tools/testhost/velno-testhost"), ["--data", data, "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const stop = () => {
    child.kill();
    rmSync(data, { recursive: true, force: true });
  };
  return new Promise((resolve, reject) => {
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk.toString();
      const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (listening) resolve({ url: listening[1], stop });
    });
    child.on("exit", (code) => reject(new Error(`test host ended with ${code}: ${output}`)));
  });
}
