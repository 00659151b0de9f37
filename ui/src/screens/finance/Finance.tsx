// The finance screen module. Its area is not part of this version yet, so it shows the honest
// empty state; the props are the shell's contract for the screen that will replace it.
import type { FinanceProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export function Finance(_props: FinanceProps) {
  return <UnavailableArea view="finance" />;
}
