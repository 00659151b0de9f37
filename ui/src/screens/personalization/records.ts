// The personalization records as they cross the bridge: the settings in force, the wizard's
// draft and the state both personalization commands answer.
import type { Service } from "./builtinCatalog";

export interface Workshop {
  name: string;
  phone: string;
  email: string;
  address: string;
  logo: string | null;
}

export interface Settings {
  profile: string | null;
  services: Service[];
  favorite_ids: string[];
  home: string;
  shortcuts: string[];
  highlights: string[];
  checklist: string;
  map_first: boolean;
}

export interface PersonalizationDraft {
  workshop: Workshop;
  specialties: string[];
  settings: Settings;
}

export type PersonalizationStatus = "not_started" | "in_progress" | "deferred" | "completed";

export interface PersonalizationState {
  installation_kind: string;
  status: PersonalizationStatus;
  step: number;
  settings: Settings;
  draft: PersonalizationDraft | null;
  specialties: string[];
  version: number;
  completed_at: string | null;
}

export type SaveAction = "draft" | "defer" | "complete";

export function defaultSettings(): Settings {
  return {
    profile: null,
    services: [],
    favorite_ids: [],
    home: "overview",
    shortcuts: ["inspections", "estimates", "customers", "vehicles"],
    highlights: [],
    checklist: "general",
    map_first: false,
  };
}
