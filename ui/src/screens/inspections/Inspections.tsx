// The inspections screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { PersonalizationSettings } from "../personalization/personalization";
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface InspectionsProps extends ScreenProps {
  /** The personalization settings (preferred checklist, map first). */
  preferences: PersonalizationSettings | null;
  /** Only this vehicle's inspections, when set. */
  vehicleId: string | null;
  initialInspectionId: string | null;
}

export function Inspections(_props: InspectionsProps) {
  return <UnavailableArea view="inspections" />;
}
