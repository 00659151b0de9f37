import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import "./shell/frame.css";
import { App } from "./shell/App";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
