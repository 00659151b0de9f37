// The wrapper every front-end module puts in front of its commands.
import { invokeCommand, isDesktop } from "./invoke";
import { throughKept } from "./keptAnswers";

/** `fresh` asks the core again even when the page keeps a current answer of a whole list. */
export type Call = <T = unknown>(name: string, input?: unknown, fresh?: boolean) => Promise<T>;

/**
 * Sends `input` as the command's one argument `input`, or no argument when there is none; a
 * whole list the page keeps is answered from there while it is current.
 */
export const callCommand: Call = <T,>(name: string, input?: unknown, fresh = false) =>
  throughKept(name, input, (held?: T) => invokeCommand<T>(name, input === undefined ? {} : { input }, held), fresh);

/**
 * A module's `call`: outside the desktop shell it rejects at once with the module's sentence as
 * an error object and never touches the bridge.
 */
export function commandModule(outsideDesktop: string): Call {
  return <T,>(name: string, input?: unknown, fresh?: boolean) =>
    isDesktop() ? callCommand<T>(name, input, fresh) : Promise.reject(new Error(outsideDesktop));
}

/** PDF bytes travel as a JSON array of byte values. */
export function byteArray(bytes: Uint8Array | readonly number[]): number[] {
  return Array.from(bytes);
}
