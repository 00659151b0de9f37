// The service orders screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface ServiceOrdersProps extends ScreenProps {
  initialOrderId: string | null;
  /** Clears `initialOrderId` once the order is open. */
  onInitialOrderOpened: () => void;
}

export function ServiceOrders(_props: ServiceOrdersProps) {
  return <UnavailableArea view="service_orders" />;
}
