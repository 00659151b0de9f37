// The production board screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface ProductionProps extends ScreenProps {
  initialFilter: unknown;
}

export function Production(_props: ProductionProps) {
  return <UnavailableArea view="production" />;
}
