// One class attribute from many: falsy values dropped, and of two utilities that set the same
// property the later one wins, so a caller's `className` (always last) overrides the kit's.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export function cn(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
