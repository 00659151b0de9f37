// The page's button. No `type` by default: inside a form it submits unless told otherwise.
import { Slot } from "@radix-ui/react-slot";
import type { ComponentProps } from "react";
import { cn } from "./cn";

const variantClass = { default: "button-primary", outline: "button-outline", ghost: "button-ghost" } as const;
const sizeClass = { default: "", sm: "button-sm", icon: "button-icon" } as const;

export interface ButtonProps extends ComponentProps<"button"> {
  variant?: keyof typeof variantClass;
  size?: keyof typeof sizeClass;
  /** Renders the single child element instead, with the button's classes and attributes merged in. */
  asChild?: boolean;
}

export function Button({ variant = "default", size = "default", asChild = false, className, ...rest }: ButtonProps) {
  const Element = asChild ? Slot : "button";
  return <Element className={cn("button", variantClass[variant], sizeClass[size], className)} {...rest} />;
}
