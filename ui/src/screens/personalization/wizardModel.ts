// The wizard's working draft and what each step does to it. Every function returns a new draft
// and leaves the one it was given untouched, so a refused save keeps the draft as it was.
import {
  builtinServices,
  profileOf,
  profiles,
  serviceCategories,
  specialtyLabel,
  templateOf,
  viewLabel,
  type Service,
} from "./builtinCatalog";
import { checkWorkshop } from "../registers/recordRules";
import type { PersonalizationDraft, PersonalizationState, Settings, Workshop } from "./records";

export const lastStep = 5;

export const stepNames = [
  "Boas-vindas",
  "Sua identidade",
  "Seu perfil",
  "Serviços frequentes",
  "Seu jeito de trabalhar",
  "Conferir e concluir",
] as const;

export function stepHeading(step: number, done: boolean): string {
  if (done) return "Sua oficina está pronta";
  return step === 0 ? "Bem-vindo ao VELNO Vezivud" : (stepNames[step] ?? "");
}

export const profileMissing = "Selecione a atividade principal.";
export const customCategoryMissing = "Informe a categoria personalizada.";
/** The core's own sentence for a service it would refuse; the page rarely reaches it. */
const serviceRefused = "Serviço inválido ou duplicado.";
export const servicesLimit = 100;

const without = (list: readonly string[], code: string) => list.filter((entry) => entry !== code);
const appended = (list: readonly string[], code: string) => (list.includes(code) ? [...list] : [...list, code]);

function withSettings(draft: PersonalizationDraft, patch: Partial<Settings>): PersonalizationDraft {
  return { ...draft, settings: { ...draft.settings, ...patch } };
}

/** A new draft: the current workshop and specialties, and the active settings whose highlights are among them. */
export function newDraft(state: PersonalizationState, workshop: Workshop): PersonalizationDraft {
  const specialties = [...state.specialties];
  return {
    workshop: { ...workshop },
    specialties,
    settings: {
      ...state.settings,
      services: state.settings.services.map((service) => ({ ...service })),
      favorite_ids: [...state.settings.favorite_ids],
      shortcuts: [...state.settings.shortcuts],
      highlights: state.settings.highlights.filter((code) => specialties.includes(code)),
    },
  };
}

/** Where the wizard opens: a stored draft resumes at its stored step, otherwise a new draft at the welcome. */
export function openingPoint(state: PersonalizationState, workshop: Workshop): { step: number; draft: PersonalizationDraft } {
  if (state.draft) return { step: state.step, draft: state.draft };
  return { step: 0, draft: newDraft(state, workshop) };
}

export const setWorkshop = (draft: PersonalizationDraft, workshop: Workshop): PersonalizationDraft => ({ ...draft, workshop });

/** Chooses the main activity and adds its specialties after the ones already chosen; nothing is removed. */
export function chooseProfile(draft: PersonalizationDraft, code: string): PersonalizationDraft {
  const added = profileOf(code)?.specialties ?? [];
  const specialties = added.reduce(appended, draft.specialties);
  return { ...withSettings(draft, { profile: code }), specialties };
}

/** Unticking a specialty also takes it out of the highlights, which must stay among the specialties. */
export function toggleSpecialty(draft: PersonalizationDraft, code: string, on: boolean): PersonalizationDraft {
  if (on) return { ...draft, specialties: appended(draft.specialties, code) };
  return { ...withSettings(draft, { highlights: without(draft.settings.highlights, code) }), specialties: without(draft.specialties, code) };
}

export const toggleFavorite = (draft: PersonalizationDraft, id: string, on: boolean) =>
  withSettings(draft, { favorite_ids: on ? appended(draft.settings.favorite_ids, id) : without(draft.settings.favorite_ids, id) });

export const toggleShortcut = (draft: PersonalizationDraft, view: string, on: boolean) =>
  withSettings(draft, { shortcuts: on ? appended(draft.settings.shortcuts, view) : without(draft.settings.shortcuts, view) });

export const toggleHighlight = (draft: PersonalizationDraft, code: string, on: boolean) =>
  withSettings(draft, { highlights: on ? appended(draft.settings.highlights, code) : without(draft.settings.highlights, code) });

/** Moves the shortcut at `from` to position `to`, shifting the ones between. */
export function moveShortcut(draft: PersonalizationDraft, from: number, to: number): PersonalizationDraft {
  const shortcuts = [...draft.settings.shortcuts];
  if (from === to || from < 0 || to < 0 || from >= shortcuts.length || to >= shortcuts.length) return draft;
  const [moved] = shortcuts.splice(from, 1);
  shortcuts.splice(to, 0, moved!);
  return withSettings(draft, { shortcuts });
}

export const setPreferences = (draft: PersonalizationDraft, patch: Pick<Partial<Settings>, "home" | "checklist" | "map_first">) =>
  withSettings(draft, patch);

/** The workshop's own services in their order, then the built-in ones whose id they do not reuse. */
export function mergedServices(settings: Settings): Service[] {
  const ownIds = new Set(settings.services.map((service) => service.id));
  return [...settings.services, ...builtinServices.filter((service) => !ownIds.has(service.id))];
}

const alwaysListed = new Set(["labor", "other", "custom"]);

/** Step 3's list: all services, or only the favourites and those related to the chosen specialties. */
export function listedServices(draft: PersonalizationDraft, showAll: boolean): Service[] {
  const services = mergedServices(draft.settings);
  if (showAll) return services;
  const favorites = new Set(draft.settings.favorite_ids);
  const specialties = new Set(draft.specialties);
  return services.filter(
    (service) => favorites.has(service.id) || specialties.has(service.category) || alwaysListed.has(service.category),
  );
}

export interface CustomServiceFields {
  description: string;
  category: string;
  categoryName: string;
}

export const emptyCustomService: CustomServiceFields = { description: "", category: "other", categoryName: "" };

const characters = (text: string) => [...text].length;

/** Builds and checks a service of the workshop's own; the answer is the service or the first rule it breaks. */
export function buildCustomService(fields: CustomServiceFields, id: string): { service: Service } | { message: string } {
  const description = fields.description.trim();
  const custom = fields.category === "custom";
  const categoryLabel = custom ? fields.categoryName : "";
  if (characters(id) < 1 || characters(id) > 80) return { message: serviceRefused };
  if (characters(description) < 1 || characters(description) > 500) return { message: serviceRefused };
  if (!serviceCategories.some((category) => category.code === fields.category)) return { message: serviceRefused };
  if (characters(categoryLabel) > 80) return { message: serviceRefused };
  if (custom && categoryLabel.trim() === "") return { message: customCategoryMissing };
  return { service: { id, category: fields.category, description, category_label: categoryLabel } };
}

const sameText = (a: string, b: string) => a.trim().toLocaleLowerCase("pt-BR") === b.trim().toLocaleLowerCase("pt-BR");

/** A new own service is also a favourite; one the workshop already has (same category and description) is skipped. */
export function addCustomService(draft: PersonalizationDraft, service: Service): PersonalizationDraft {
  const known = draft.settings.services.some(
    (own) =>
      own.category === service.category &&
      sameText(own.category_label, service.category_label) &&
      sameText(own.description, service.description),
  );
  if (known) return draft;
  return withSettings(draft, {
    services: [...draft.settings.services, service],
    favorite_ids: appended(draft.settings.favorite_ids, service.id),
  });
}

export const newCustomServiceId = () => `custom-${crypto.randomUUID()}`;

/** Step 2 (and completion): the main activity must be one of the six profiles. */
export function profileTest(draft: PersonalizationDraft): string | null {
  return profiles.some((profile) => profile.code === draft.settings.profile) ? null : profileMissing;
}

const workshopFields = ["name", "phone", "email", "address", "logo"] as const;

/** Before completing: the identity form's rules (the first field that breaks one), then the profile. */
export function completionTest(draft: PersonalizationDraft): string | null {
  const checked = checkWorkshop(draft.workshop);
  if (!checked.ok) {
    const field = workshopFields.find((name) => checked.errors[name]);
    if (field) return checked.errors[field]!;
  }
  return profileTest(draft);
}

// The review's lines.

export const specialtiesSummary = (draft: PersonalizationDraft) =>
  draft.specialties.length ? draft.specialties.map(specialtyLabel).join(" · ") : "Nenhuma adicional";

export function favoritesSummary(draft: PersonalizationDraft): string {
  const favorites = new Set(draft.settings.favorite_ids);
  const descriptions = mergedServices(draft.settings)
    .filter((service) => favorites.has(service.id))
    .map((service) => service.description);
  return descriptions.length ? descriptions.join(" · ") : "Nenhum selecionado";
}

export const shortcutsSummary = (draft: PersonalizationDraft) =>
  draft.settings.shortcuts.length ? draft.settings.shortcuts.map(viewLabel).join(" → ") : "Sem atalhos";

export const checklistSummary = (draft: PersonalizationDraft) =>
  `${templateOf(draft.settings.checklist)?.name ?? draft.settings.checklist} · versão 1`;

export const inspectionsSummary = (draft: PersonalizationDraft) =>
  draft.settings.map_first ? "Aba Avarias em destaque" : "Dados de entrada em destaque; mapa sempre disponível";
