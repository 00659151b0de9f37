// The wrapper every front-end module puts in front of its commands.
import { invokeCommand, isDesktop } from "./invoke";

export type Call = <T = unknown>(name: string, input?: unknown) => Promise<T>;

/** Sends `input` as the command's one argument `input`, or no argument when there is none. */
export const callCommand: Call = <T,>(name: string, input?: unknown) =>
  invokeCommand<T>(name, input === undefined ? {} : { input });

/**
 * A module's `call`: outside the desktop shell it rejects at once with the module's sentence as
 * an error object and never touches the bridge.
 */
export function commandModule(outsideDesktop: string): Call {
  return <T,>(name: string, input?: unknown) =>
    isDesktop() ? callCommand<T>(name, input) : Promise.reject(new Error(outsideDesktop));
}

/** PDF bytes travel as a JSON array of byte values. */
export function byteArray(bytes: Uint8Array | readonly number[]): number[] {
  return Array.from(bytes);
}
