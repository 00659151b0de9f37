// Vitest setup: DOM matchers, and an empty document between tests.
import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { forgetKeptAnswers } from "./lib/keptAnswers";

// jsdom lays nothing out and has no scrolling; the virtual lists scroll the window to keep
// rows in place, which would only log "not implemented" here.
window.scrollTo = () => undefined;
// Nor has it a canvas: the virtual lists then reckon their texts' widths from the font's size.
HTMLCanvasElement.prototype.getContext = () => null;

// A screen that answers does so in milliseconds; the longer wait only keeps a busy CI machine
// (several suites at once, or two cores) from failing a test whose screen is merely slow to render.
configure({ asyncUtilTimeout: 5000 });

// Each test starts with a page that received nothing yet.
afterEach(() => {
  cleanup();
  forgetKeptAnswers();
});
