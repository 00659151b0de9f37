// The reports screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { ReportRead } from "../../lib/labels";
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface ReportsProps extends ScreenProps {
  initialPreset: Partial<ReportRead> | null;
}

export function Reports(_props: ReportsProps) {
  return <UnavailableArea view="reports" />;
}
