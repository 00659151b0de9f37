// What the register tables and views may ask of the shell.
import type { Customer, Vehicle } from "./workspace";

export interface RegisterActions {
  onOpenCustomer: (customer: Customer) => void;
  onOpenVehicle: (vehicle: Vehicle) => void;
  onCustomerHistory: (customer: Customer) => void;
  onVehicleHistory: (vehicle: Vehicle) => void;
  onNewCustomer: () => void;
  onNewVehicle: () => void;
}
