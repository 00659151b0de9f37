// The inventory's pickers of lists that grow with the workshop's years (products, suppliers and
// service orders), drawn by the kit's searchable picker.
import { useMemo } from "react";
import { SearchSelect, type SearchSelectProps } from "../../kit";
import { closedStatuses, operationalStatuses, orderLabel, type OrderSummary } from "./inventoryModel";

/**
 * A field of the searchable picker, whose list grows with the workshop's years. Not inside a label
 * element: a click on the list would reach the text box again through the label and reopen it.
 */
export function PickerInput({ wide = false, ...picker }: SearchSelectProps & { wide?: boolean }) {
  return (
    <div className={`inventory-field${wide ? " inventory-wide" : ""}`}>
      <span>{picker.label}</span>
      <SearchSelect {...picker} />
    </div>
  );
}

/** Which service orders an order picker offers, by status. */
const offeredOrders = {
  all: () => true,
  running: (status: string) => !closedStatuses.includes(status),
  operational: (status: string) => operationalStatuses.includes(status),
};

export function OrderPicker({
  label: text,
  orders,
  offer,
  none,
  placeholder,
  value,
  displayValue,
  onChange,
}: {
  label: string;
  orders: readonly OrderSummary[];
  offer: keyof typeof offeredOrders;
  /** The first option, for no order. */
  none?: string;
  placeholder?: string;
  value: string;
  /** The text of an order that is not (yet) among the orders read. */
  displayValue?: string;
  onChange: (id: string) => void;
}) {
  const options = useMemo(
    () => [
      ...(none === undefined ? [] : [{ value: "", label: none }]),
      ...orders.filter((order) => offeredOrders[offer](order.status)).map((order) => ({ value: order.id, label: orderLabel(order) })),
    ],
    [orders, offer, none],
  );
  return (
    <PickerInput label={text} placeholder={placeholder} value={value} displayValue={displayValue} options={options} onChange={onChange} />
  );
}
