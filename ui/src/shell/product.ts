// The product's fixed identity as the page shows it.
export const productName = "VELNO Vezivud";
export const appVersion = "1.0.2";
/** Databases of isolated test installations live under identifiers with this prefix. */
export const qaIdentifierMark = "com.velnodigital.vezivud.qa.";
