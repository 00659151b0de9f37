// Commands of the specialties panel, reachable only once the workspace loaded (no desktop check).
import { callCommand } from "../../lib/commandModule";

export const loadSpecialties = () => callCommand<string[]>("load_specialties");

export const saveSpecialties = (codes: readonly string[]) => callCommand<null>("save_specialties", { codes });
