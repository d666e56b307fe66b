using System;
using Corvane.Core;
using Corvane.Sockets;
using Corvane.Rpc;
using Corvane.Rpc.CorvaneRpc;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using System.Threading.Tasks;
namespace Demo.Client
{
public interface IInventory:Corvane.Rpc.IRemoteServer
{
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Node Grow(Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default);
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Task<Node> GrowAsync(Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default);

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
System.Int32 Split(System.String text,ref System.String head,ref System.Int32 count,IInvokeOption invokeOption = default);

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
System.Boolean TryFind(System.Int32 id,out Tag tag,IInvokeOption invokeOption = default);

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Int32 Count(IInvokeOption invokeOption = default);
///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Task<Int32> CountAsync(IInvokeOption invokeOption = default);

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
System.Collections.Generic.List<Tag> List(System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default);
///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Task<System.Collections.Generic.List<Tag>> ListAsync(System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default);

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
void Reset(IInvokeOption invokeOption = default);
///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
Task ResetAsync(IInvokeOption invokeOption = default);

}
public class Inventory :IInventory
{
public Inventory(IRpcClient client)
{
this.Client=client;
}
public IRpcClient Client{get;private set; }
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public Node Grow(Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{root,depth,label,deep,level,ratio,mark,note};
Node returnData=Client.Invoke<Node>("demo.inventory.grow",invokeOption, parameters);
return returnData;
}
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
public Task<Node> GrowAsync(Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{root,depth,label,deep,level,ratio,mark,note};
return Client.InvokeAsync<Node>("demo.inventory.grow",invokeOption, parameters);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public System.Int32 Split(System.String text,ref System.String head,ref System.Int32 count,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{text,head,count};
Type[] types = new Type[]{typeof(System.String),typeof(System.String),typeof(System.Int32)};
System.Int32 returnData=Client.Invoke<System.Int32>("demo.inventory.split",invokeOption,ref parameters,types);
if(parameters!=null)
{
text=(System.String)parameters[0];
head=(System.String)parameters[1];
count=(System.Int32)parameters[2];
}
return returnData;
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public System.Boolean TryFind(System.Int32 id,out Tag tag,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{id,default(Tag)};
Type[] types = new Type[]{typeof(System.Int32),typeof(Tag)};
System.Boolean returnData=Client.Invoke<System.Boolean>("inventory.find",invokeOption,ref parameters,types);
if(parameters!=null)
{
id=(System.Int32)parameters[0];
tag=(Tag)parameters[1];
}
else
{
tag=default(Tag);
}
return returnData;
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public Int32 Count(IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
Int32 returnData=Client.Invoke<Int32>("demo.inventory.count",invokeOption, null);
return returnData;
}
///<summary>
///无注释信息
///</summary>
public Task<Int32> CountAsync(IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
return Client.InvokeAsync<Int32>("demo.inventory.count",invokeOption, null);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public System.Collections.Generic.List<Tag> List(System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{filter};
System.Collections.Generic.List<Tag> returnData=Client.Invoke<System.Collections.Generic.List<Tag>>("List",invokeOption, parameters);
return returnData;
}
///<summary>
///无注释信息
///</summary>
public Task<System.Collections.Generic.List<Tag>> ListAsync(System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{filter};
return Client.InvokeAsync<System.Collections.Generic.List<Tag>>("List",invokeOption, parameters);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public void Reset(IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
Client.Invoke("demo.inventory.reset",invokeOption, null);
}
///<summary>
///无注释信息
///</summary>
public Task ResetAsync(IInvokeOption invokeOption = default)
{
if(Client==null)
{
throw new RpcException("IRpcClient为空，请先初始化或者进行赋值");
}
if (Client.TryCanInvoke?.Invoke(Client)==false)
{
throw new RpcException("Rpc无法执行。");
}
return Client.InvokeAsync("demo.inventory.reset",invokeOption, null);
}

}
public static class InventoryExtensions
{
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static Node Grow<TClient>(this TClient client,Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{root,depth,label,deep,level,ratio,mark,note};
Node returnData=client.Invoke<Node>("demo.inventory.grow",invokeOption, parameters);
return returnData;
}
///<summary>
///Grows a tree.
///Returns its root.
///</summary>
public static Task<Node> GrowAsync<TClient>(this TClient client,Node root,System.Int32 depth=2,System.String label="say \"hi\"\n",System.Boolean deep=true,Level level=Level.High,System.Single ratio=0.5f,System.Char mark='\'',System.String note=null,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{root,depth,label,deep,level,ratio,mark,note};
return client.InvokeAsync<Node>("demo.inventory.grow",invokeOption, parameters);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static System.Int32 Split<TClient>(this TClient client,System.String text,ref System.String head,ref System.Int32 count,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{text,head,count};
Type[] types = new Type[]{typeof(System.String),typeof(System.String),typeof(System.Int32)};
System.Int32 returnData=client.Invoke<System.Int32>("demo.inventory.split",invokeOption,ref parameters,types);
if(parameters!=null)
{
text=(System.String)parameters[0];
head=(System.String)parameters[1];
count=(System.Int32)parameters[2];
}
return returnData;
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static System.Boolean TryFind<TClient>(this TClient client,System.Int32 id,out Tag tag,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{id,default(Tag)};
Type[] types = new Type[]{typeof(System.Int32),typeof(Tag)};
System.Boolean returnData=client.Invoke<System.Boolean>("inventory.find",invokeOption,ref parameters,types);
if(parameters!=null)
{
id=(System.Int32)parameters[0];
tag=(Tag)parameters[1];
}
else
{
tag=default(Tag);
}
return returnData;
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static Int32 Count<TClient>(this TClient client,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
Int32 returnData=client.Invoke<Int32>("demo.inventory.count",invokeOption, null);
return returnData;
}
///<summary>
///无注释信息
///</summary>
public static Task<Int32> CountAsync<TClient>(this TClient client,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.IRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
return client.InvokeAsync<Int32>("demo.inventory.count",invokeOption, null);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static System.Collections.Generic.List<Tag> List<TClient>(this TClient client,System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.JsonRpc.IJsonRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{filter};
System.Collections.Generic.List<Tag> returnData=client.Invoke<System.Collections.Generic.List<Tag>>("List",invokeOption, parameters);
return returnData;
}
///<summary>
///无注释信息
///</summary>
public static Task<System.Collections.Generic.List<Tag>> ListAsync<TClient>(this TClient client,System.Collections.Generic.Dictionary<System.String,System.Int32> filter,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.JsonRpc.IJsonRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
object[] parameters = new object[]{filter};
return client.InvokeAsync<System.Collections.Generic.List<Tag>>("List",invokeOption, parameters);
}

///<summary>
///无注释信息
///</summary>
/// <exception cref="System.TimeoutException">调用超时</exception>
/// <exception cref="Corvane.Rpc.RpcInvokeException">Rpc调用异常</exception>
/// <exception cref="System.Exception">其他异常</exception>
public static void Reset<TClient>(this TClient client,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.JsonRpc.IJsonRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
client.Invoke("demo.inventory.reset",invokeOption, null);
}
///<summary>
///无注释信息
///</summary>
public static Task ResetAsync<TClient>(this TClient client,IInvokeOption invokeOption = default) where TClient:
Corvane.Rpc.JsonRpc.IJsonRpcClient{
if (client.TryCanInvoke?.Invoke(client)==false)
{
throw new RpcException("Rpc无法执行。");
}
return client.InvokeAsync("demo.inventory.reset",invokeOption, null);
}

}

public class Tag
{
public System.String Name;
public System.Int64 Weight;
}

public enum Level:byte
{
Low=1,
High=2,
}


public class Node
{
public System.String Label;
public List<Node> Children;
public Node Parent;
public System.Int32? Size;
public Dictionary<System.String,Tag> Tags;
public Level Level;
}

}
