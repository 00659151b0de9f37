import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import "./shell/frame.css";
import { App } from "./shell/App";
import { traceFocus } from "./lib/traceFocus";
import { traceScreenText } from "./lib/traceText";

const root = document.getElementById("root");
if (window.__VELNO__?.trace) {
  traceScreenText();
  traceFocus();
}
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
