// The one rule that turns any failure into the line of text the page shows.
import { unexpectedFailure } from "./invoke";

/** An error object's message, a text unchanged (the core's sentences), anything else the generic line. */
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  return unexpectedFailure;
}
