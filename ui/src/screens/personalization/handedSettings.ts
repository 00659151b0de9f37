// What the inspection, estimate, agenda and service-order screens take from the personalization,
// with what they use while no state is loaded.
import { builtinServices, type Service } from "./builtinCatalog";
import type { Settings } from "./records";
import { mergedServices } from "./wizardModel";

/** Estimate suggestions: the favourites in their order, then the rest of the merged list; the plain catalogue without settings. */
export function suggestedServices(settings: Settings | null): Service[] {
  if (!settings) return [...builtinServices];
  const merged = mergedServices(settings);
  const byId = new Map(merged.map((service) => [service.id, service]));
  const favorites = settings.favorite_ids.flatMap((id) => byId.get(id) ?? []);
  const chosen = new Set(favorites);
  return [...favorites, ...merged.filter((service) => !chosen.has(service))];
}

/** The checklist template of a new inspection: the preferred one at version 1, "general" without settings. */
export const newInspectionTemplate = (settings: Settings | null) => ({ code: settings?.checklist ?? "general", version: 1 });

/** Whether an inspection opens on its damages tab. */
export const opensOnDamages = (settings: Settings | null) => settings?.map_first ?? false;

/** The offered specialties with the workshop's own first, each group in its own order. */
export function specialtiesFirst(offered: readonly string[], workshop: readonly string[]): string[] {
  const own = offered.filter((code) => workshop.includes(code));
  return [...own, ...offered.filter((code) => !workshop.includes(code))];
}

/** The first of the workshop's specialties that is offered, else the fallback. */
export function defaultSpecialty(offered: readonly string[], workshop: readonly string[], fallback: string): string {
  return workshop.find((code) => offered.includes(code)) ?? fallback;
}
