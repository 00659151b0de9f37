// The estimates screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { PersonalizationSettings } from "../personalization/personalization";
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface EstimatesProps extends ScreenProps {
  /** The personalization settings. */
  preferences: PersonalizationSettings | null;
  initialRevisionId: string | null;
}

export function Estimates(_props: EstimatesProps) {
  return <UnavailableArea view="estimates" />;
}
