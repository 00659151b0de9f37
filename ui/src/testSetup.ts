// Vitest setup: DOM matchers, and an empty document between tests.
import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// A screen that answers does so in milliseconds; the longer wait only keeps a busy CI machine
// (several suites at once, or two cores) from failing a test whose screen is merely slow to render.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => cleanup());
