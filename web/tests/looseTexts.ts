// Finds the texts a component writes itself instead of taking them from the view's texts table
// or from the core's slice, read with the TypeScript compiler. A text is a string or template
// literal with a letter or a digit in it (punctuation and white space alone, like the " " between
// a sentence and its link, are layout) in a place the user reads or hears:
// - JSX text, and a literal an expression child gives (`{open ? "Hide" : `${n} more`}`);
// - the value of a text attribute (`aria-label`, `title`, `placeholder`, `alt`, `label` …), on
//   an element or a component;
// - an object's text property (`{ label: "Agent" }`, `{ "aria-label": "Answer" }`);
// - the argument of a function of the same file whose parameter has a text name
//   (`choice("feed", "Include in AI Feed")` for `choice(name, label)`).
// Class names, routes, intent and slice names and the like are not in these places.
import { createRequire as requireFrom } from "node:module";
import { join } from "node:path";
import type * as TypeScript from "typescript";

// Loaded from the view's packages when the test runs: bundled, the compiler cannot find itself.
const ts: typeof TypeScript = requireFrom(join(process.cwd(), "package.json"))("typescript");

export interface LooseText {
  line: number;
  text: string;
}

const textNames = new Set([
  "alt",
  "aria-description",
  "aria-label",
  "aria-placeholder",
  "aria-roledescription",
  "aria-valuetext",
  "label",
  "placeholder",
  "title",
  "tooltip",
]);

const saysSomething = (text: string) => /[\p{L}\p{N}]/u.test(text);

function nameOf(name: TypeScript.PropertyName | TypeScript.JsxAttributeName | TypeScript.BindingName): string | undefined {
  if (ts.isIdentifier(name) || ts.isStringLiteral(name)) return name.text;
  if (ts.isJsxNamespacedName(name)) return `${name.namespace.text}:${name.name.text}`;
  return undefined;
}

const passesOn = new Set([
  ts.SyntaxKind.AmpersandAmpersandToken,
  ts.SyntaxKind.BarBarToken,
  ts.SyntaxKind.QuestionQuestionToken,
  ts.SyntaxKind.PlusToken,
  ts.SyntaxKind.CommaToken,
]);

// The literals an expression can evaluate to, through the operators that pass a value on.
function valueLiterals(expression: TypeScript.Expression | undefined, found: TypeScript.Node[] = []): TypeScript.Node[] {
  if (!expression) return found;
  if (ts.isStringLiteral(expression) || ts.isNoSubstitutionTemplateLiteral(expression) || ts.isTemplateExpression(expression)) {
    found.push(expression);
  } else if (ts.isParenthesizedExpression(expression) || ts.isAsExpression(expression) || ts.isSatisfiesExpression(expression)) {
    valueLiterals(expression.expression, found);
  } else if (ts.isConditionalExpression(expression)) {
    valueLiterals(expression.whenTrue, found);
    valueLiterals(expression.whenFalse, found);
  } else if (ts.isBinaryExpression(expression) && passesOn.has(expression.operatorToken.kind)) {
    // `shown && "text"` gives its right side; the others may give either.
    if (expression.operatorToken.kind !== ts.SyntaxKind.AmpersandAmpersandToken) valueLiterals(expression.left, found);
    valueLiterals(expression.right, found);
  } else if (ts.isArrayLiteralExpression(expression)) {
    for (const element of expression.elements) valueLiterals(element, found);
  }
  return found;
}

function literalText(node: TypeScript.Node): string {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return node.text;
  if (ts.isTemplateExpression(node)) return [node.head.text, ...node.templateSpans.map((span) => span.literal.text)].join("…");
  return node.getText();
}

type FunctionLike = TypeScript.FunctionDeclaration | TypeScript.ArrowFunction | TypeScript.FunctionExpression;

// The file's named functions, so a call can be matched with its parameters' names.
function functionsOf(source: TypeScript.SourceFile): Map<string, FunctionLike> {
  const functions = new Map<string, FunctionLike>();
  const visit = (node: TypeScript.Node) => {
    if (ts.isFunctionDeclaration(node) && node.name) functions.set(node.name.text, node);
    if (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.initializer) {
      const value = node.initializer;
      if (ts.isArrowFunction(value) || ts.isFunctionExpression(value)) functions.set(node.name.text, value);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return functions;
}

/** The texts the file writes itself in the places listed above, in source order. */
export function looseTexts(fileName: string, content: string): LooseText[] {
  const kind = fileName.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(fileName, content, ts.ScriptTarget.Latest, true, kind);
  const functions = functionsOf(source);
  const shown: TypeScript.Node[] = [];

  const visit = (node: TypeScript.Node) => {
    if (ts.isJsxText(node)) {
      if (!node.containsOnlyTriviaWhiteSpaces) shown.push(node);
    } else if (ts.isJsxExpression(node) && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent))) {
      valueLiterals(node.expression, shown);
    } else if (ts.isJsxAttribute(node) && textNames.has(nameOf(node.name) ?? "")) {
      const value = node.initializer;
      if (value && ts.isStringLiteral(value)) shown.push(value);
      else if (value && ts.isJsxExpression(value)) valueLiterals(value.expression, shown);
    } else if ((ts.isPropertyAssignment(node) || ts.isParameter(node)) && textNames.has(nameOf(node.name) ?? "")) {
      // A parameter's default is a text given in its stead.
      valueLiterals(node.initializer, shown);
    } else if (ts.isBindingElement(node) && textNames.has(nameOf(node.propertyName ?? node.name) ?? "")) {
      valueLiterals(node.initializer, shown);
    } else if (ts.isCallExpression(node) && ts.isIdentifier(node.expression)) {
      const parameters = functions.get(node.expression.text)?.parameters ?? [];
      node.arguments.forEach((argument, index) => {
        const parameter = parameters[index];
        if (parameter && textNames.has(nameOf(parameter.name) ?? "")) valueLiterals(argument, shown);
      });
    }
    ts.forEachChild(node, visit);
  };
  visit(source);

  return shown
    .map((node) => ({ node, text: ts.isJsxText(node) ? node.text.trim() : literalText(node) }))
    .filter(({ text }) => saysSomething(text))
    .map(({ node, text }) => ({ line: source.getLineAndCharacterOfPosition(node.getStart()).line + 1, text }));
}
