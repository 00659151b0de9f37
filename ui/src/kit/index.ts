// The kit every screen builds on.
export { cn } from "./cn";
export { Button, type ButtonProps } from "./Button";
export { AppDialog, DialogCancel, type AppDialogProps } from "./AppDialog";
export { Field, type FieldProps } from "./Field";
export { LabelOptions } from "./LabelOptions";
export { FormattedInput, type FormattedInputProps, type FormattedKind } from "./FormattedInput";
export { LocalTimeField, type LocalTimeFieldProps } from "./LocalTimeField";
export { SearchSelect, type SearchSelectProps, type SelectOption } from "./SearchSelect";
export { EmptyState, type EmptyStateProps } from "./EmptyState";
export { ScreenErrorBoundary } from "./ScreenErrorBoundary";
export { Notice, ErrorBox, SuccessBox, Loader } from "./Notices";
export { TableScroll, ActionHeader, CountPill, Plate, PersonCell, Words } from "./Table";
export { contentTrack, openColumn, VirtualTable, type CellLine, type VirtualColumn, type VirtualTableProps } from "./VirtualTable";
export { digitVariants } from "./columnTracks";
export { FieldRefusal, readField, RefusalMessage, useRefusal, type ControlMarks, type Refusal } from "./refusal";
