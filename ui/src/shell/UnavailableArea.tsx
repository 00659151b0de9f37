// What a view shows while its area of the application is not part of this version: an honest
// empty state instead of a screen that would pretend to work.
import { EmptyState } from "../kit";
import { viewInfo, type ScreenView } from "./views";

export function UnavailableArea({ view }: { view: ScreenView }) {
  const { icon, label } = viewInfo[view];
  return (
    <section className="card" aria-label={label}>
      <EmptyState
        icon={icon}
        title="Esta área ainda não está disponível"
        description={`O módulo ${label} ainda não faz parte desta versão do VELNO Vezivud. Clientes, veículos e os dados da sua oficina já podem ser usados normalmente.`}
      />
    </section>
  );
}
