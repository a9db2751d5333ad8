import { Frame } from "./frame/Frame";
import { ConnectionNotice } from "./ui/ConnectionNotice";
import { ToastArea } from "./ui/ToastArea";
import { ViewContext, type View } from "./ui/ViewContext";

export function App({ view }: { view: View }) {
  return (
    <ViewContext.Provider value={view}>
      <ConnectionNotice />
      <Frame />
      <ToastArea />
    </ViewContext.Provider>
  );
}
