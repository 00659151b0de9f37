// Vitest setup: DOM matchers, and an empty document between tests.
import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// jsdom lays nothing out and has no scrolling; the virtual lists scroll the window to keep
// rows in place, which would only log "not implemented" here.
window.scrollTo = () => undefined;

afterEach(() => cleanup());
