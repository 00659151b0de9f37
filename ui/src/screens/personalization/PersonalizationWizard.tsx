// The wizard the shell shows in place of itself while the personalization is set up.
export { SetupWizard as PersonalizationWizard, type SetupWizardProps as PersonalizationWizardProps } from "./SetupWizard";
