// The footer of the page area.
import { ShieldCheck } from "lucide-react";

export function PageFooter({ loaded }: { loaded: boolean }) {
  return (
    <footer className="page-footer">
      <span>
        <strong>VELNO Vezivud</strong> · Sistema de Gestão Automotiva.
      </span>
      <span className="page-footer-local">
        <ShieldCheck size={14} aria-hidden="true" />
        {loaded ? "Armazenamento local · sem serviços externos" : "Sistema de Gestão Automotiva"}
      </span>
    </footer>
  );
}
