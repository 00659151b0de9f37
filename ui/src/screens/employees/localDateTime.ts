// An instant as the employee screen writes it: pt-BR local date and time.

/** "10/03/2026, 14:30:05"; a text that is not an instant comes back unchanged. */
export function localDateTime(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleString("pt-BR");
}
