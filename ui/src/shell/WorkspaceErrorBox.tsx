// The failure of the workspace load. Inside the desktop shell it offers to try again; in a
// plain browser there is no database to retry, so it says the page is a preview.
import { TriangleAlert } from "lucide-react";
import { Button, ErrorBox } from "../kit";

interface WorkspaceErrorBoxProps {
  error: string;
  desktop: boolean;
  loading: boolean;
  onRetry: () => void;
}

export function WorkspaceErrorBox({ error, desktop, loading, onRetry }: WorkspaceErrorBoxProps) {
  return (
    <ErrorBox
      connection
      icon={<TriangleAlert size={18} aria-hidden="true" />}
      actions={
        desktop ? (
          <Button type="button" variant="outline" onClick={onRetry} disabled={loading}>
            Tentar novamente
          </Button>
        ) : null
      }
    >
      <strong>{desktop ? "Não foi possível abrir os dados locais" : "Prévia da interface · sem banco de dados"}</strong>
      <div>{error}</div>
    </ErrorBox>
  );
}
