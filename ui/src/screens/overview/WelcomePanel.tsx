// The navy welcome panel of the overview with its decorative picture.
import { Button } from "../../kit";
import { WelcomePicture } from "./WelcomePicture";

export function WelcomePanel({ onCustomers }: { onCustomers: () => void }) {
  return (
    <section className="welcome-panel" aria-labelledby="welcome-title">
      <div className="welcome-copy">
        <p className="welcome-tag">SUA OFICINA, MAIS ORGANIZADA</p>
        <h2 id="welcome-title">
          Cuide dos detalhes.
          <br />
          <span>Transforme cada entrega.</span>
        </h2>
        <p className="welcome-text">
          Clientes e veículos no lugar certo.
          <br />
          Uma base sólida para o próximo serviço.
        </p>
        <Button type="button" variant="outline" onClick={onCustomers}>
          Acessar meus clientes
        </Button>
      </div>
      <div className="welcome-picture" aria-hidden="true">
        <WelcomePicture />
        <span className="welcome-chip welcome-chip-top">Cada detalhe importa</span>
        <span className="welcome-chip welcome-chip-bottom">Gestão local</span>
      </div>
    </section>
  );
}
