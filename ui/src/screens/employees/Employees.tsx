// The employees screen module. Its area is not part of this version yet, so it shows the honest
// empty state; the props are the shell's contract for the screen that will replace it.
import type { EmployeesProps } from "../../shell/screenContract";
import { UnavailableArea } from "../../shell/UnavailableArea";

export function Employees(_props: EmployeesProps) {
  return <UnavailableArea view="employees" />;
}
