// The agenda screen module. Its area is not part of this version yet, so it shows the honest empty
// state; the props are what the shell hands the screen that will replace it.
import type { ScreenProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export interface AgendaProps extends ScreenProps {
  initialDay: string | undefined;
  /** The specialties chosen in the personalization. */
  preferredSpecialties: string[];
}

export function Agenda(_props: AgendaProps) {
  return <UnavailableArea view="agenda" />;
}
