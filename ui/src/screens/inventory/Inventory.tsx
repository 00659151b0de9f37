// The inventory screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { InventoryTab } from "../../shell/startTargets";
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface InventoryProps extends ScreenProps {
  initialArchived: boolean;
  initialTab: InventoryTab;
  initialPurchaseId: string | null;
  /** A service order preselected for reservations. */
  initialOrderId: string | null;
}

export function Inventory(_props: InventoryProps) {
  return <UnavailableArea view="inventory" />;
}
