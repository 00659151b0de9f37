// Document numbers and phones as Brazilians read them. The core keeps a CPF or CNPJ as its 11 or
// 14 digits and a phone as it was typed; every screen and document shows them through these.

/** "529.982.247-25" for a CPF, "12.345.678/0001-95" for a CNPJ; any other text unchanged. */
export function formatDocumentNumber(text: string): string {
  const digits = text.trim();
  if (/^\d{11}$/.test(digits)) return digits.replace(/^(\d{3})(\d{3})(\d{3})(\d{2})$/, "$1.$2.$3-$4");
  if (/^\d{14}$/.test(digits)) return digits.replace(/^(\d{2})(\d{3})(\d{3})(\d{4})(\d{2})$/, "$1.$2.$3/$4-$5");
  return text;
}

/**
 * A phone with its area code: "(11) 91234-5678", "(11) 5555-0000", with "+55 " when typed with
 * the country code. A phone of another shape (a 0800 number, an extension) is shown as typed.
 */
export function formatPhone(text: string): string {
  if (!/^[\d+() .-]+$/.test(text.trim())) return text;
  const digits = text.replace(/\D/g, "");
  const country = digits.length > 11 && digits.startsWith("55");
  const national = country ? digits.slice(2) : digits;
  if ((national.length !== 10 && national.length !== 11) || national.startsWith("0")) return text;
  const split = national.length - 4;
  return `${country ? "+55 " : ""}(${national.slice(0, 2)}) ${national.slice(2, split)}-${national.slice(split)}`;
}
