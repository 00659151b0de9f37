// The finance screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { FinanceTab } from "../../shell/startTargets";
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface FinanceProps extends ScreenProps {
  initialTitleId: string | null;
  initialTab: FinanceTab;
}

export function Finance(_props: FinanceProps) {
  return <UnavailableArea view="finance" />;
}
