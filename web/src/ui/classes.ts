/** The class attribute of several class names, leaving out the conditions that are false. */
export function classes(...names: (string | false | null | undefined)[]): string {
  return names.filter((name) => name).join(" ");
}
