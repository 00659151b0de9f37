// The personalization state the shell holds beside the workspace, and what the overview and
// the settings page read of it. Profiles, services and templates come from the built-in
// catalogue the core also embeds, so both name them alike.
import builtinCatalog from "../../../../data/builtin_catalog.json";
import { personalizationApi } from "../../shell/api/personalization";

export interface PersonalService {
  id: string;
  description: string;
  category: string;
  category_label: string;
}

export interface PersonalizationSettings {
  home: string;
  profile: string;
  shortcuts: string[];
  highlights: string[];
  favorite_ids: string[];
  services: PersonalService[];
  checklist: string;
  map_first: boolean;
}

export type PersonalizationStatus = "not_started" | "in_progress" | "completed" | "deferred";

export interface Personalization {
  version: number;
  status: PersonalizationStatus;
  installation_kind: string;
  step: number;
  draft: unknown;
  specialties: string[];
  completed_at: string | null;
  settings: PersonalizationSettings;
}

export const loadPersonalization = () => personalizationApi.load<Personalization>();

/** "Fazer depois": leaves the setup for later without touching its draft. */
export const deferPersonalization = (state: Personalization) =>
  personalizationApi.save<Personalization>(state.version, "defer", state.step, null);

/** The wizard opens by itself only for a new installation whose setup has not been finished or left. */
export function opensWizardAtStart(state: Personalization): boolean {
  return state.installation_kind === "new" && (state.status === "not_started" || state.status === "in_progress");
}

export function hasDraft(state: Personalization): boolean {
  return state.draft !== null && state.draft !== undefined;
}

export const profiles: ReadonlyArray<{ code: string; name: string }> = builtinCatalog.profiles;

export function profileName(code: string): string | undefined {
  return profiles.find((profile) => profile.code === code)?.name;
}

export function checklistTemplateName(code: string): string | undefined {
  return builtinCatalog.checklist_templates.find((template) => template.code === code)?.name;
}

/** The workshop's own services first, then the built-in ones it has not replaced. */
export function mergedServices(settings: PersonalizationSettings): PersonalService[] {
  const own = settings.services ?? [];
  const ownIds = new Set(own.map((service) => service.id));
  return [...own, ...builtinCatalog.services.filter((service) => !ownIds.has(service.id))];
}

/** Descriptions of the favourite services, in the merged order; unknown ids are skipped. */
export function favoriteServiceDescriptions(settings: PersonalizationSettings): string[] {
  const favorites = new Set(settings.favorite_ids ?? []);
  return mergedServices(settings)
    .filter((service) => favorites.has(service.id))
    .map((service) => service.description);
}
