// A stand-in for the desktop shell's bridge in component tests: answers commands from a table
// of handlers and records every call. A handler that throws a string refuses the call with
// that sentence, as the core does.
import { hostAnswering } from "./desktopHost";
import type { Personalization } from "../screens/personalization/personalization";
import type { Customer, Vehicle, Workspace } from "../screens/registers/workspace";

export type Handler = (input: unknown) => unknown;

export interface FakeCore {
  handlers: Record<string, Handler>;
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  callsOf: (name: string) => Array<Record<string, unknown>>;
  uninstall: () => void;
}

export function installFakeCore(handlers: Record<string, Handler>): FakeCore {
  const core: FakeCore = {
    handlers,
    calls: [],
    callsOf: (name) => core.calls.filter((call) => call.name === name).map((call) => call.args),
    uninstall: () => {
      delete window.__VELNO__;
    },
  };
  window.__VELNO__ = hostAnswering(async (name, args) => {
    core.calls.push({ name, args });
    const handler = core.handlers[name];
    if (!handler) return null;
    return handler(args.input);
  });
  return core;
}

export function customer(id: string, name: string, extra: Partial<Customer> = {}): Customer {
  return { id, name, document: "", phone: "", email: "", address: "", notes: "", archived_at: null, ...extra };
}

export function vehicle(id: string, customerId: string, plate: string, extra: Partial<Vehicle> = {}): Vehicle {
  return {
    id,
    customer_id: customerId,
    plate,
    brand: "Volkswagen",
    model: "Gol",
    year: 2020,
    color: "Prata",
    notes: "",
    archived_at: null,
    ...extra,
  };
}

export function workspace(extra: Partial<Workspace> = {}): Workspace {
  return {
    workshop: { name: "Oficina Central", phone: "", email: "", address: "", logo: null },
    customers: [],
    vehicles: [],
    database_path: "/dados/com.velnodigital.vezivud/vezivud.sqlite3",
    schema_version: 17,
    ...extra,
  };
}

export function personalization(extra: Partial<Personalization> = {}, settings: Partial<Personalization["settings"]> = {}): Personalization {
  return {
    version: 1,
    status: "completed",
    installation_kind: "existing",
    step: 0,
    draft: null,
    specialties: [],
    completed_at: null,
    ...extra,
    settings: {
      home: "overview",
      profile: "",
      shortcuts: [],
      highlights: [],
      favorite_ids: [],
      services: [],
      checklist: "general",
      map_first: false,
      ...settings,
    },
  };
}

/** Valid version-4 identifiers for test records. */
export const ids = {
  joao: "11111111-1111-4111-8111-111111111111",
  maria: "22222222-2222-4222-8222-222222222222",
  gol: "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa",
  strada: "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb",
};
