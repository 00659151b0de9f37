// Renders the screen module of the current view with the props its entry builds.
import { screenModules, type ScreenContext } from "./screenModules";
import type { ScreenView } from "./views";

export function ScreenHost({ view, context }: { view: ScreenView; context: ScreenContext }) {
  const { Screen, props } = screenModules[view];
  return <Screen {...props(context)} />;
}
