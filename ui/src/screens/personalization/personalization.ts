// The personalization state the shell holds beside the workspace, and what the overview and
// the settings page read of it. Profiles, services and templates come from the built-in
// catalogue the core also embeds, so both name them alike.
import { personalizationApi } from "./api";
import { builtinServices, profiles as builtinProfiles, templateOf, type Service } from "./builtinCatalog";
import type { PersonalizationState, PersonalizationStatus, Settings } from "./records";

export type PersonalService = Service;
export type PersonalizationSettings = Settings;
export type { PersonalizationStatus };
export type Personalization = PersonalizationState;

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

export const profiles: ReadonlyArray<{ code: string; name: string }> = builtinProfiles;

export function profileName(code: string | null): string | undefined {
  return profiles.find((profile) => profile.code === code)?.name;
}

export function checklistTemplateName(code: string): string | undefined {
  return templateOf(code)?.name;
}

/** The workshop's own services first, then the built-in ones it has not replaced. */
export function mergedServices(settings: PersonalizationSettings): PersonalService[] {
  const own = settings.services ?? [];
  const ownIds = new Set(own.map((service) => service.id));
  return [...own, ...builtinServices.filter((service) => !ownIds.has(service.id))];
}

/** Descriptions of the favourite services, in the merged order; unknown ids are skipped. */
export function favoriteServiceDescriptions(settings: PersonalizationSettings): string[] {
  const favorites = new Set(settings.favorite_ids ?? []);
  return mergedServices(settings)
    .filter((service) => favorites.has(service.id))
    .map((service) => service.description);
}
