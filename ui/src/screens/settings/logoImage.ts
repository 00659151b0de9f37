// Whether a chosen logo really is a picture the page can draw: a file named ".png" may hold
// anything, and a logo that does not decode would show as a broken image everywhere.
export async function decodesAsImage(dataUrl: string): Promise<boolean> {
  const image = new Image();
  image.src = dataUrl;
  try {
    await image.decode();
    return image.naturalWidth > 0 && image.naturalHeight > 0;
  } catch {
    return false;
  }
}
