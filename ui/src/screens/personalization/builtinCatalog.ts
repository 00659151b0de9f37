// The built-in checklist templates, service catalogue and vocabularies of the personalization.
// The core embeds the same document; this module is the page's only way to it, so the source
// can be switched in one place.
import source from "../../../../data/builtin_catalog.json";

export interface Service {
  id: string;
  category: string;
  description: string;
  category_label: string;
}

export interface TemplateItem {
  key: string;
  label: string;
  category: string;
}

export interface ChecklistTemplate {
  code: string;
  name: string;
  version: number;
  items: TemplateItem[];
}

export interface Profile {
  code: string;
  name: string;
  description: string;
  icon: string;
  specialties: string[];
}

export interface CodeLabel {
  code: string;
  label: string;
}

export const checklistTemplates: readonly ChecklistTemplate[] = source.checklist_templates;
export const builtinServices: readonly Service[] = source.services;
/** The fifteen service categories in the page's order. */
export const serviceCategories: readonly CodeLabel[] = source.service_categories;
/** The ten specialty codes in their fixed order, with the page labels. */
export const specialties: readonly CodeLabel[] = source.specialties;
/** The six main-activity profiles in the page's order. */
export const profiles: readonly Profile[] = source.profiles;
/** The twelve views a home view or a shortcut may name. */
export const views: readonly CodeLabel[] = source.views;

export const profileOf = (code: string | null): Profile | undefined =>
  profiles.find((profile) => profile.code === code);

export const templateOf = (code: string): ChecklistTemplate | undefined =>
  checklistTemplates.find((template) => template.code === code);

const labelIn = (list: readonly CodeLabel[], code: string): string =>
  list.find((entry) => entry.code === code)?.label ?? code;

export const specialtyLabel = (code: string) => labelIn(specialties, code);
export const viewLabel = (code: string) => labelIn(views, code);
export const categoryLabel = (code: string) => labelIn(serviceCategories, code);

/** What a service shows as its category: its own name for it, else the category's label. */
export const serviceCategoryText = (service: Service) =>
  service.category_label !== "" ? service.category_label : categoryLabel(service.category);
