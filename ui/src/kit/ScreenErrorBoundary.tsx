// Keeps a screen that fails while rendering from taking the whole page down: the sidebar and
// top bar stay usable, and the card offers to reload the page. Once failed it stays failed;
// the shell replaces the boundary when the view changes.
import { Component, type ReactNode } from "react";
import { Button } from "./Button";

interface State {
  failed: boolean;
}

export class ScreenErrorBoundary extends Component<{ children?: ReactNode }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="card safety-card" role="alert">
        <h2>Não foi possível abrir esta tela</h2>
        <p>
          O aplicativo encontrou uma falha de exibição. Os registros já confirmados continuam salvos. Alterações ainda
          não salvas nesta tela precisam ser refeitas após reabrir.
        </p>
        <Button type="button" onClick={() => window.location.reload()}>
          Reabrir interface
        </Button>
      </div>
    );
  }
}
