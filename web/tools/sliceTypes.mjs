// Checks slice values the core published against the view's declared types (the `Slices` map of
// src/bridge/contract.ts), read with the TypeScript compiler: a value must have every field its
// type requires, no field the type does not name, and each field of the type's kind.
import ts from "typescript";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const contractFile = join(dirname(fileURLToPath(import.meta.url)), "../src/bridge/contract.ts");

/** The checker of the view's contract: `problemsOf(slice, value)` lists where the value departs from its type. */
export function sliceChecker() {
  const program = ts.createProgram([contractFile], { strict: true, noEmit: true, jsx: ts.JsxEmit.Preserve, skipLibCheck: true });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(contractFile);
  const declaration = source.statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === "Slices");
  const slices = checker.getTypeAtLocation(declaration.name);

  function sliceType(name) {
    const property = checker.getPropertyOfType(slices, name);
    if (property) return checker.getTypeOfSymbol(property);
    const key = checker.getStringLiteralType(name);
    const index = checker.getIndexInfosOfType(slices).find((info) => checker.isTypeAssignableTo(key, info.keyType));
    return index?.type;
  }

  function problems(value, type, path) {
    const flags = type.flags;
    if (flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return [];
    if (type.isUnion()) {
      const each = type.types.map((member) => problems(value, member, path));
      if (each.some((list) => list.length === 0)) return [];
      // Told against the member of the value's own kind: an object's fields, not "is not null".
      const near = each.filter((_, i) => value === null || !(type.types[i].flags & (ts.TypeFlags.Null | ts.TypeFlags.Undefined)));
      return near.reduce((a, b) => (b.length < a.length ? b : a));
    }
    const wrong = (what) => [`${path}: ${JSON.stringify(value)?.slice(0, 80)} is not ${what}`];
    if (flags & ts.TypeFlags.Null) return value === null ? [] : wrong("null");
    if (flags & ts.TypeFlags.Undefined) return value === undefined ? [] : wrong("absent");
    if (flags & ts.TypeFlags.Never) return wrong("allowed");
    if (type.isStringLiteral() || type.isNumberLiteral()) return value === type.value ? [] : wrong(JSON.stringify(type.value));
    if (flags & ts.TypeFlags.BooleanLiteral) return value === (checker.typeToString(type) === "true") ? [] : wrong(checker.typeToString(type));
    if (flags & ts.TypeFlags.String) return typeof value === "string" ? [] : wrong("a string");
    if (flags & ts.TypeFlags.Number) return typeof value === "number" ? [] : wrong("a number");
    if (flags & ts.TypeFlags.Boolean) return typeof value === "boolean" ? [] : wrong("a boolean");
    if (flags & ts.TypeFlags.TemplateLiteral)
      return typeof value === "string" && checker.isTypeAssignableTo(checker.getStringLiteralType(value), type)
        ? []
        : wrong(checker.typeToString(type));
    if (checker.isArrayType(type)) {
      if (!Array.isArray(value)) return wrong("an array");
      const element = checker.getTypeArguments(type)[0];
      return value.flatMap((item, index) => problems(item, element, `${path}[${index}]`));
    }
    if (flags & ts.TypeFlags.Object || type.isIntersection()) {
      if (typeof value !== "object" || value === null || Array.isArray(value)) return wrong("an object");
      const found = [];
      const named = new Set();
      for (const property of checker.getPropertiesOfType(type)) {
        named.add(property.name);
        const optional = (property.flags & ts.SymbolFlags.Optional) !== 0;
        if (!(property.name in value)) {
          if (!optional) found.push(`${path}.${property.name}: missing`);
          continue;
        }
        found.push(...problems(value[property.name], checker.getTypeOfSymbol(property), `${path}.${property.name}`));
      }
      const index = checker.getIndexInfosOfType(type).find((info) => info.keyType.flags & ts.TypeFlags.String);
      for (const [key, item] of Object.entries(value)) {
        if (named.has(key)) continue;
        if (index) found.push(...problems(item, index.type, `${path}.${key}`));
        else found.push(`${path}.${key}: not in the view's type`);
      }
      return found;
    }
    return wrong(checker.typeToString(type));
  }

  return {
    problemsOf(slice, value) {
      const type = sliceType(slice);
      if (!type) return [`${slice}: a slice the view does not declare`];
      return problems(value, type, slice);
    },
  };
}
