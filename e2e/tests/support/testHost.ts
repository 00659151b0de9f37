// A browser test host of its own on an empty data folder, for specs that must start as a new
// installation whatever other specs did to the shared host; and one whose save dialog answers
// into a folder of its own, for specs that export files.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const hostProgram = path.join(root, process.env.BUILD ?? "build", "tools/testhost/velno-testhost");

export interface TestHost {
  url: string;
  stop: () => void;
  /** Settles once the host's process has ended. */
  ended: Promise<void>;
}

/**
 * Starts the host on a free port; resolves once it says where it listens. `environment` adds
 * variables of its own, such as the dialogs' test overrides (VELNO_QA_SAVE_PATH, VELNO_QA_PAGE).
 * `data` starts it on an existing data folder, which `stop` then leaves in place.
 */
export function startTestHost(prefix: string, environment: Record<string, string> = {}, data?: string): Promise<TestHost> {
  const folder = data ?? mkdtempSync(path.join(os.tmpdir(), `velno-${prefix}-`));
  const child: ChildProcess = spawn(hostProgram, ["--data", folder, "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, ...environment },
  });
  const ended = new Promise<void>((resolve) => child.on("exit", () => resolve()));
  const stop = () => {
    child.kill();
    if (data === undefined) rmSync(folder, { recursive: true, force: true });
  };
  return new Promise((resolve, reject) => {
    let output = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (listening) resolve({ url: listening[1]!, stop, ended });
    });
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`test host ended with ${code}: ${output}`)));
  });
}

export interface SavingTestHost extends TestHost {
  /** Where the save dialog puts every file, under the name the page proposes. */
  saves: string;
}

/**
 * `startTestHost` whose save dialog answers with a file in a new empty folder, `saves`, which
 * `stop` removes with the host's own data folder.
 */
export async function startSavingTestHost(
  prefix: string,
  environment: Record<string, string> = {},
  data?: string,
): Promise<SavingTestHost> {
  const saves = mkdtempSync(path.join(os.tmpdir(), `velno-${prefix}-saves-`));
  try {
    const host = await startTestHost(prefix, { ...environment, VELNO_QA_SAVE_PATH: `${saves}/` }, data);
    return {
      ...host,
      saves,
      stop: () => {
        host.stop();
        rmSync(saves, { recursive: true, force: true });
      },
    };
  } catch (failure) {
    rmSync(saves, { recursive: true, force: true });
    throw failure;
  }
}
