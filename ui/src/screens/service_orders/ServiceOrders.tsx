// The service orders screen module. Its area is not part of this version yet, so it shows the honest
// empty state; the props are the shell's contract for the screen that will replace it.
import type { ServiceOrdersProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export function ServiceOrders(_props: ServiceOrdersProps) {
  return <UnavailableArea view="service_orders" />;
}
